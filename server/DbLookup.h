#pragma once

#include <optional>

// What a lookup found: the row's value, no row, or a database failure (already logged), which
// callers answer as a failure of the server, never as "no such row".
template <typename T> struct DbLookup
{
    std::optional<T> value;
    bool failed = false;

    static DbLookup failure() { return DbLookup{std::nullopt, true}; }
    explicit operator bool() const { return value.has_value(); }
    const T* operator->() const { return &*value; }
    const T& operator*() const { return *value; }
    T value_or(const T& otherwise) const { return value.value_or(otherwise); }
    bool operator==(const DbLookup&) const = default;
};
