// Report fields for tests: values set by name, read by the report engine.
#pragma once

#include <map>
#include <string>

#include "platform/report/field_binding.hpp"

namespace pgw52::test {

struct MapBinding : FieldBinding {
  std::map<std::string, FieldValue, std::less<>> values;
  FieldValue value(std::string_view field) const override {
    auto it = values.find(field);
    return it == values.end() ? FieldValue{} : it->second;
  }
  void set(const std::string& f, std::string v) { values[f] = FieldValue{std::move(v)}; }
  void set_number(const std::string& f, Real x) { values[f] = FieldValue{"", x, true}; }
};

}  // namespace pgw52::test
