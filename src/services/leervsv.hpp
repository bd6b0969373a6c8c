// System settings, kept in table VSV (name compared exactly, case included).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/data_module.hpp"

namespace pgw52 {

// The value of a setting. A setting that does not exist yet is created with
// the default, type and description passed, and the default is returned.
std::string LEERVSV(DataModule& db, std::string_view name, Byte flag = 0, std::string_view description = {},
                    std::string_view type_word = {}, std::string_view default_value = {});

// A setting's text as a whole number: its leading digits with an optional
// sign after leading blanks; a text that does not start with a number is 0.
Long setting_number(std::string_view text);

}  // namespace pgw52
