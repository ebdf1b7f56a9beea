#include "logs/logfields.hpp"

namespace logs {

namespace {
// The fields of the open scopes in the order they were opened; a scope's end cuts its own off.
// The vector keeps its capacity, so after the first lines a scope allocates only its values.
thread_local std::vector<Field> openFields;
}  // namespace

FieldScope::FieldScope(std::initializer_list<Field> fields) : outerCount_(openFields.size()) {
  openFields.insert(openFields.end(), fields.begin(), fields.end());
}

FieldScope::~FieldScope() { openFields.resize(outerCount_); }

std::span<const Field> CurrentFields() { return openFields; }

}  // namespace logs
