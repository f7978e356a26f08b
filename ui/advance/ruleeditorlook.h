#pragma once

#include <QIcon>
#include <QString>

class QToolButton;

// The rule editor's look: its style sheet (titles, hints, tags, link and tab buttons, the
// head-line box) and the on/off switch drawn at run time, in the plug-in's accent colour.
namespace RuleEditorLook {

QString StyleSheet();
// A 32 × 18 switch: grey with the knob left when off, accent with the knob right when on.
QIcon SwitchIcon();
// Dresses a checkable tool button as a switch.
void MakeSwitch(QToolButton *button);

} // namespace RuleEditorLook
