/*
 * Converts between database rows and records purely by position. Each reader takes columns by
 * index in the order they were selected, and each Insert function lists its values in the table's
 * column order for the shared insert helper. Adding, removing or moving a column therefore means
 * changing the table definition, the reader and the Insert function together. Group tasks and
 * steps move or swap their texts out of the row; the other readers copy them.
 */
#include "store/records.hpp"

namespace store {

namespace {

// Keeps only the low eight bits, so a stored 300 would read as 44.
uint8_t smallUint(const Row& row, size_t i) { return static_cast<uint8_t>(row.Uint(i)); }

// The values follow the table's column order, which is the record's field order.
Result insert(Database& db, const Table& table, const std::vector<Param>& values) {
  // One "?" per column of the table definition, so three columns give "?, ?, ?". The caller must
  // pass exactly as many values, since each is bound to the placeholder at its position.
  std::string placeholders;
  for (size_t i = 0; i < table.columns.size(); ++i) placeholders += i == 0 ? "?" : ", ?";
  return db.Exec(
      "INSERT INTO " + std::string(table.name) + " (" + ColumnList(table) + ") VALUES (" + placeholders + ")", values);
}

// Creation and update stamps of one insert share one reading of the clock.
struct Stamps {
  // Read once when the object is made, so a record with both times at zero gets two identical
  // stamps, while a time that is already set is kept.
  base::Time now = base::Now();
  base::Time operator()(base::Time t) const { return base::IsZero(t) ? now : t; }
};

}  // namespace

// The braces fill the record's fields in declaration order, so neighbouring texts swapped by
// mistake would still compile.
records::User UserFromRow(const Row& row) {
  return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4),
          row.Text(5), row.Bool(6), row.Time(7), row.Time(8), row.Time(9)};
}

records::UserSession UserSessionFromRow(const Row& row) {
  return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Time(4), row.Time(5)};
}

// Runs and steps are read by the thousand for a dashboard's initial state: their texts are moved.
records::GroupTasks GroupTasksFromRow(Row&& row) {
  // Each text is moved out once, which leaves the row unfit for a second reading. The closing {}
  // stands for a last field that has no column in the selection.
  return {row.TakeText(0),
          row.TakeText(1),
          row.TakeText(2),
          row.TakeText(3),
          row.TakeText(4),
          row.TakeText(5),
          smallUint(row, 6),
          smallUint(row, 7),
          smallUint(row, 8),
          row.TakeText(9),
          row.Time(10),
          row.Time(11),
          {}};
}

// Swapping hands the row the record's former buffers, so with a reused Row and record the texts
// need little new memory. The record may still hold the previous step, which is why each field
// read here is replaced and none is skipped when it is NULL.
void ReadGroupTaskSteps(Row& row, records::GroupTaskSteps& step) {
  row.SwapText(0, step.Id);
  row.SwapText(1, step.GroupTasksId);
  row.SwapText(2, step.CreatorUserId);
  step.Step = smallUint(row, 3);
  step.Status = smallUint(row, 4);
  row.SwapText(5, step.Log);
  row.SwapText(6, step.Inputs);
  row.SwapText(7, step.Files);
  step.StartedAt = row.Time(8);
  step.EndedAt = row.Time(9);
  // Not among the ten columns read; cleared so that a value put into a reused record for one step
  // does not show up on the next.
  step.LockedByUserId.clear();
}

// Starts from an empty record, so the swaps amount to moving the texts out of the row.
records::GroupTaskSteps GroupTaskStepsFromRow(Row&& row) {
  records::GroupTaskSteps step;
  ReadGroupTaskSteps(row, step);
  return step;
}

records::Scanner ScannerFromRow(const Row& row) {
  return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Time(5), row.Time(6)};
}

records::Role RoleFromRow(const Row& row) {
  return {row.Text(0), row.Bool(1), row.Text(2), row.Text(3), row.Int(4), row.Time(5), row.Time(6)};
}

records::RolePermission RolePermissionFromRow(const Row& row) { return {row.Text(0), row.Text(1)}; }

records::UserApiKey UserApiKeyFromRow(const Row& row) {
  return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Uint(4), row.Time(5), row.Time(6)};
}

records::Equipment EquipmentFromRow(const Row& row) {
  return {row.Text(0), row.Text(1), row.Text(2), row.Time(3), row.Time(4)};
}

records::EquipmentDocumentation EquipmentDocumentationFromRow(const Row& row) {
  return {row.Text(0), row.Text(1), row.Text(2), row.Time(3), row.Time(4)};
}

// Only UpdatedAt and CreatedAt default to the current time; a zero LastOnline is stored as the
// zero date.
Result InsertUser(Database& db, const records::User& u) {
  Stamps stamp;
  return insert(db, UsersTable,
                {u.Id, u.RoleId, u.Avatar, u.Username, u.Email, u.Password, u.Deactivated, u.LastOnline,
                 stamp(u.UpdatedAt), stamp(u.CreatedAt)});
}

// Uses no clock: both times are written as given, so the caller has to set ExpiresAt itself.
Result InsertUserSession(Database& db, const records::UserSession& s) {
  return insert(db, UserSessionsTable, {s.Id, s.IdForDeletion, s.UserId, s.UserAgent, s.LastUsed, s.ExpiresAt});
}

// The 8-bit numbers are widened to int, as Param has no alternative of that size. Zero start and
// end times go in as the zero date instead of being stamped.
Result InsertGroupTasks(Database& db, const records::GroupTasks& g) {
  return insert(db, GroupTasksTable,
                {g.Id, g.CreatorUserId, g.Category, g.GroupId, g.GroupName, g.Description, int{g.CurrentTasksStep},
                 int{g.NumberOfSteps}, int{g.Status}, g.GlobalInputs, g.StartedAt, g.EndedAt});
}

Result InsertGroupTaskSteps(Database& db, const records::GroupTaskSteps& s) {
  return insert(db, GroupTaskStepsTable,
                {s.Id, s.GroupTasksId, s.CreatorUserId, int{s.Step}, int{s.Status}, s.Log, s.Inputs, s.Files,
                 s.StartedAt, s.EndedAt});
}

Result InsertScanner(Database& db, const records::Scanner& s) {
  return insert(db, ScannersTable, {s.Id, s.Session, s.Name, s.UsedByUserId, s.UserAgent, s.LastUsed, s.RegisteredAt});
}

// The update time comes before the creation time here, as for users.
Result InsertRole(Database& db, const records::Role& r) {
  Stamps stamp;
  return insert(db, RolesTable,
                {r.Id, r.Master, r.DisplayName, r.Description, r.SortingOrder, stamp(r.UpdatedAt), stamp(r.CreatedAt)});
}

Result InsertRolePermission(Database& db, const records::RolePermission& p) {
  return insert(db, RolePermissionsTable, {p.RoleId, p.PermissionId});
}

// CreatedAt is stamped when zero, but LastUsed is not, so a key inserted without one carries the
// zero date.
Result InsertUserApiKey(Database& db, const records::UserApiKey& k) {
  Stamps stamp;
  return insert(db, UserApiKeysTable, {k.Id, k.Token, k.UserId, k.Name, k.UsageCount, stamp(k.CreatedAt), k.LastUsed});
}

// Creation comes before update here, the reverse of users and roles. Both are times, so a swapped
// pair would be stored without an error.
Result InsertEquipment(Database& db, const records::Equipment& e) {
  Stamps stamp;
  return insert(db, EquipmentTable, {e.Id, e.PartItemId, e.Name, stamp(e.CreatedAt), stamp(e.UpdatedAt)});
}

Result InsertEquipmentDocumentation(Database& db, const records::EquipmentDocumentation& d) {
  Stamps stamp;
  return insert(db, EquipmentDocumentationsTable,
                {d.Id, d.EquipmentId, d.Content, stamp(d.CreatedAt), stamp(d.UpdatedAt)});
}

}  // namespace store
