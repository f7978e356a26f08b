#pragma once

class QTableView;

// The records table's look, shared by the page and the pictures of it: 62 px rows without a
// row header or grid, whole-row single selection, hover tracking for the delegate's links.
namespace RecordTableLook {

void Apply(QTableView *table);

} // namespace RecordTableLook
