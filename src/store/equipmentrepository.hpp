#pragma once

#include <optional>
#include <string>

#include "store/database.hpp"
#include "store/outcome.hpp"

namespace store {

// Every statement on the equipment table. Methods are virtual so that unit tests can stand in
// for MariaDB.
class EquipmentRepository {
 public:
  explicit EquipmentRepository(Database& db) : db_(db) {}
  virtual ~EquipmentRepository() = default;

  // The inventory's part item id of the equipment; none when no row has the id.
  virtual Outcome<std::optional<std::string>> PartItemIdOf(const std::string& equipmentId);

 protected:
  Database& db_;
};

}  // namespace store
