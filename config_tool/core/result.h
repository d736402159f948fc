// A small result type for the core: a value or a refusal (refusal.h) that
// names the form field it is about, so that a write can refuse before
// anything is sent and the window can tell the user which box to fix.
#pragma once

#include "refusal.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace quillon {

// Either a value of T or an Error. Asking a failed result for its value (or a
// successful one for its error) throws std::logic_error: that is a bug in the
// caller, never a consequence of bad input.
template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(checked(true)); }
    T& value() & { return std::get<0>(checkedMut(true)); }
    T&& value() && { return std::move(std::get<0>(checkedMut(true))); }
    const Error& error() const { return std::get<1>(checked(false)); }

  private:
    const std::variant<T, Error>& checked(bool wantValue) const {
        if (ok() != wantValue) {
            throw std::logic_error(wantValue ? "Result holds an error" : "Result holds a value");
        }
        return v_;
    }
    std::variant<T, Error>& checkedMut(bool wantValue) {
        if (ok() != wantValue) {
            throw std::logic_error(wantValue ? "Result holds an error" : "Result holds a value");
        }
        return v_;
    }

    std::variant<T, Error> v_;
};

// Success or an Error, for operations that produce nothing else.
template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    const Error& error() const {
        if (!error_) {
            throw std::logic_error("Result holds no error");
        }
        return *error_;
    }

  private:
    std::optional<Error> error_;
};

using Status = Result<void>;

} // namespace quillon
