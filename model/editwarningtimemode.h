#pragma once

#include <QMetaType>

// How the manager applies a WarningRecord change; other values do nothing.
enum EditWarningTimeMode : int {
    EditWarningInsert = 1, // append to the list and insert the row
    EditWarningUpdate = 2, // update the row and the matching list entry
    EditWarningDelete = 3, // delete the row and the list entry
};

Q_DECLARE_METATYPE(EditWarningTimeMode)
