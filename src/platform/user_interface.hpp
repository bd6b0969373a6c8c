// The user's side of the run: modal message boxes and choices from a list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgw52 {

// The output device as the user chose it: the destination word and the copies.
struct DeviceChoice {
  std::string destination;
  short copies = 1;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // A modal message box with one OK button; texts are Windows-1252.
  virtual void message(std::string_view text, std::string_view caption, int icon) = 0;
  // Lets the user pick one option; nothing when cancelled or nobody can be asked.
  virtual std::optional<std::string> choose(std::string_view title, const std::vector<std::string>& options) = 0;
  // The device choice: a destination of `destinations` and the number of
  // copies (offered as `copies`); nothing when cancelled or nobody can be asked.
  // Without a dialog of its own it is a choice of the destination from the list.
  virtual std::optional<DeviceChoice> choose_device(std::string_view title,
                                                    const std::vector<std::string>& destinations, short copies) {
    std::optional<std::string> d = choose(title, destinations);
    if (!d) return std::nullopt;
    return DeviceChoice{*d, copies};
  }
  // Asks a yes/no question; nothing when nobody can be asked.
  virtual std::optional<bool> confirm(std::string_view question) = 0;
  // True when a person can answer (a terminal).
  virtual bool interactive() const = 0;
};

// Standard error and input: on a terminal a message waits for Enter; with no
// terminal it is one line "caption: text" on standard error and asks nothing.
class TerminalUserInterface final : public UserInterface {
 public:
  TerminalUserInterface();
  void message(std::string_view text, std::string_view caption, int icon) override;
  std::optional<std::string> choose(std::string_view title, const std::vector<std::string>& options) override;
  std::optional<bool> confirm(std::string_view question) override;
  bool interactive() const override { return interactive_; }

 private:
  bool interactive_;
};

}  // namespace pgw52
