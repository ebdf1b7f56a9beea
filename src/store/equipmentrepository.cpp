/*
 * Reads one equipment column with the id bound as a parameter; a NULL part item id comes back as
 * empty text.
 */
#include "store/equipmentrepository.hpp"

#include "store/rows.hpp"

namespace store {

Outcome<std::optional<std::string>> EquipmentRepository::PartItemIdOf(const std::string& equipmentId) {
  return FirstRow(db_.Query("SELECT part_item_id FROM equipment WHERE id = ? LIMIT 1", {equipmentId}),
                  [](const Row& row) { return row.Text(0); });
}

}  // namespace store
