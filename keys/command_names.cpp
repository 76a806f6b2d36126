#include "keys/command_names.h"

#include "commands/command_table.h"

namespace quillory {

void CCommandNameTable::AppendCommand(const std::string& name, std::uint32_t id) {
    m_names.push_back(name);
    m_ids.push_back(id);
}

void CCommandNameTable::AppendStandardCommands() {
    for (const auto& e : commands::KeyBindingNames()) AppendCommand(e.name, e.id);
}

int CCommandNameTable::IndexOf(std::uint32_t id) const {
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) return static_cast<int>(i);
    return -1;
}

}  // namespace quillory
