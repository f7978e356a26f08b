#pragma once

// Outgoing message helpers. A text that mentions members carries atlistReplace where
// each mention goes; the host puts "@" + the member's room name + U+2005 there, taking the
// members of the mention list in order (the last one again when there are more
// placeholders than members, nothing when the list is empty).
class QKaSendMsg
{
public:
    static constexpr const char atlistReplace[] = "{$@}";
};
