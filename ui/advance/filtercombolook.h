#pragma once

class QComboBox;

// The look of the record filters: a bordered box whose list drops below it, as tall as its
// items up to `maxListHeight` (then it scrolls), whatever style sheet the host puts on the page.
namespace FilterComboLook {

void Apply(QComboBox *combo, int maxListHeight);

} // namespace FilterComboLook
