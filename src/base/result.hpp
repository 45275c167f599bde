#pragma once
// A value or an error message the caller can act on (OS errors carry the system's own text).
#include <string>
#include <utility>
#include <variant>

namespace plectrel {

struct Error {
  Error(std::string message = {}, std::string detail = {})  // NOLINT(google-explicit-constructor)
      : message(std::move(message)), detail(std::move(detail)) {}

  std::string message;
  // Where `message` keeps an old wording that callers rely on: the same fault said more fully
  // (what was found, and a hint), for a reader who asked for it. Empty when there is no more.
  std::string detail;
};

template <class T>
class [[nodiscard]] Result {
 public:
  // Implicit, so that a function returns its value or its Error as they are.
  Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success or an error, for operations without a value.
struct Done {};
using Status = Result<Done>;
inline Status ok_status() {
  return Done{};
}

}  // namespace plectrel
