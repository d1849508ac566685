/*
 * Holds either a value or an Error, so callers test ok() before reading one side. The general form
 * keeps both in one variant; the void form keeps an optional Error, where empty means success.
 */
#pragma once

#include "core/Error.h"

#include <optional>
#include <utility>
#include <variant>

namespace lumadrop {

// Services report failures as values rather than exceptions.
template <typename T>
class Result {
public:
    // Implicit, like the Error constructor below, so a function can return a plain value or an
    // Error directly.
    Result(T value) : _data(std::move(value)) {}
    Result(Error error) : _data(std::move(error)) {}

    static Result failure(QString code, QString message = {}) {
        return Result(Error{std::move(code), std::move(message)});
    }

    bool ok() const { return std::holds_alternative<T>(_data); }
    explicit operator bool() const { return ok(); }

    // Throws std::bad_variant_access when the result holds an error.
    const T& value() const& { return std::get<T>(_data); }
    T& value() & { return std::get<T>(_data); }
    // Called on an rvalue, this lets the caller move the value out instead of copying it.
    T&& value() && { return std::get<T>(std::move(_data)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<Error>(_data); }

private:
    std::variant<T, Error> _data;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : _error(std::move(error)) {}

    static Result success() { return Result(); }
    static Result failure(QString code, QString message = {}) {
        return Result(Error{std::move(code), std::move(message)});
    }

    bool ok() const { return !_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Call only when ok() is false: dereferencing an empty optional is undefined and does not
    // throw.
    const Error& error() const { return *_error; }

private:
    std::optional<Error> _error;
};

} // namespace lumadrop
