/*
 * Keeps a single map from the host's integer to a shared connection. A null connection passed to
 * Register removes the entry, and one already handed out by Find lives on after Unregister.
 */
#include "platform/data/Connection.h"

#include <map>

namespace {
// Created on first use, so the order of static initialisation does not matter.
std::map<std::int32_t, std::shared_ptr<IConnection>>& connections() {
    static std::map<std::int32_t, std::shared_ptr<IConnection>> map;
    return map;
}
} // namespace

namespace ConnectionRegistry {

void Register(std::int32_t value, std::shared_ptr<IConnection> connection) {
    if (connection) {
        connections()[value] = std::move(connection);
    } else {
        connections().erase(value);
    }
}

void Unregister(std::int32_t value) {
    connections().erase(value);
}

std::shared_ptr<IConnection> Find(std::int32_t value) {
    auto it = connections().find(value);
    return it == connections().end() ? nullptr : it->second;
}

} // namespace ConnectionRegistry
