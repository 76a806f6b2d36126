// The commands a key can be assigned to: names as the customization dialog lists them, with
// their command identifiers, in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

class CommandNameTable {
  public:
    // Appends one entry at the end of both lists.
    void AppendCommand(const std::string& name, std::uint32_t id);
    // Appends the program's assignable commands: the document menu's items in menu order
    // (some names occur twice, for items of different submenus; their position tells them
    // apart).
    void AppendStandardCommands();

    int GetSize() const { return static_cast<int>(ids_.size()); }
    const std::vector<std::string>& Names() const { return names_; }  // UTF-8
    const std::vector<std::uint32_t>& Ids() const { return ids_; }
    // The first position of `id`, or -1.
    int IndexOf(std::uint32_t id) const;

  private:
    std::vector<std::string> names_;
    std::vector<std::uint32_t> ids_;
};

}  // namespace quillory
