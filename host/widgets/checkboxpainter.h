#pragma once

#include <QRect>

class QPainter;

// Draws the host's check box pictures (unticked, partly ticked, ticked); when a picture is
// missing from the resources a plain box of the same look is drawn instead.
namespace CheckBoxPainter {

enum State { Unchecked = 0, PartiallyChecked = 1, Checked = 2 };

void Paint(QPainter *painter, const QRect &rect, int state);

} // namespace CheckBoxPainter
