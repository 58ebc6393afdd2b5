// An environment variable set for a test's length, then put back (POSIX's setenv).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quill::test {

// An environment variable set for the test's length, then put back.
class EnvironmentSetting {
 public:
  // nullopt: unset for the while.
  EnvironmentSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvironmentSetting() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace quill::test
