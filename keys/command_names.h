// The commands a key can be assigned to: names as the customization dialog lists them, with
// their command identifiers, in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

class CCommandNameTable {
  public:
    // Appends one entry at the end of both lists.
    void AppendCommand(const std::string& name, std::uint32_t id);
    // Appends the program's assignable commands: the document menu's items in menu order
    // (some names occur twice, for items of different submenus; their position tells them
    // apart).
    void AppendStandardCommands();

    int GetSize() const { return static_cast<int>(m_ids.size()); }
    const std::vector<std::string>& Names() const { return m_names; }  // UTF-8
    const std::vector<std::uint32_t>& Ids() const { return m_ids; }
    // The first position of `id`, or -1.
    int IndexOf(std::uint32_t id) const;

  private:
    std::vector<std::string> m_names;
    std::vector<std::uint32_t> m_ids;
};

}  // namespace quillory
