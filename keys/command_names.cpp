/*
 * Fills and searches two parallel lists in which one position holds a command's name and its
 * identifier, so both must grow together for an index to fit either.
 */
#include "keys/command_names.h"

#include "commands/command_table.h"

namespace quillory {

void CommandNameTable::AppendCommand(const std::string& name, std::uint32_t id) {
    names_.push_back(name);
    ids_.push_back(id);
}

void CommandNameTable::AppendStandardCommands() {
    for (const auto& e : commands::KeyBindingNames()) AppendCommand(e.name, e.id);
}

int CommandNameTable::IndexOf(std::uint32_t id) const {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) return static_cast<int>(i);
    return -1;
}

}  // namespace quillory
