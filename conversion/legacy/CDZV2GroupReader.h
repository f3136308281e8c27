#pragma once

#include "conversion/framework/CXMLGroup.h"

// Reader of a group ("g") of a new-format page: its members are the shape readers that the installed
// new-format reader factory makes for its children. No factory makes it: the new-format pages hold no
// groups, since the writers flatten them.
class CDZV2GroupReader : public CXMLGroup {
public:
    CDZV2GroupReader() = default;
    ~CDZV2GroupReader() override;

    // Appends a reader per child that the factory knows (others, nested groups among them, are passed
    // over). Raises "parsePageItem error" without an installed new-format reader factory or when the
    // factory fails on a child; the factory's own errors pass through.
    bool parse(CXMLPage* page, const Element& element) override;
};
