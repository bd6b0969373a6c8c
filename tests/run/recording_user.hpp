// The user's side as a run in the test's own process sees it: message boxes
// are recorded, the device choice is whatever the test answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/user_interface.hpp"

namespace pgw52::test {

class RecordingUser final : public UserInterface {
 public:
  void message(std::string_view text, std::string_view caption, int icon) override {
    messages.push_back(std::string(caption) + ": " + std::string(text) + " [" + std::to_string(icon) + "]");
  }
  std::optional<std::string> choose(std::string_view, const std::vector<std::string>&) override { return choice; }
  std::optional<bool> confirm(std::string_view) override { return std::nullopt; }
  bool interactive() const override { return false; }
  std::vector<std::string> messages;
  std::optional<std::string> choice;
};

}  // namespace pgw52::test
