// The removal command link of a one-to-one message: any text parses to a command or to null.

#include "plugin/removemembercommand.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const CRemoveMemberCommand command = CRemoveMemberCommand::Parse(text);
    // A command always names a member and a room.
    if (!command.IsNull() && (command.MemberId().isEmpty() || command.RoomId().isEmpty()))
        __builtin_trap();
    return 0;
}
