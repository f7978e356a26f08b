#pragma once

#include <QString>

// The pages' pictures (":/DODadoVuriduDuruve/Res/Imgs/…") live in this static library: every
// page calls this from its constructor so that they are registered wherever the page is linked.
void InitUiAdvanceResources();

namespace UiAdvance {
// Where the pages' pictures are: the folder followed by the file name.
const QString kImageFolder = QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/");
} // namespace UiAdvance
