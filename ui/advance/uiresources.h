#pragma once

// The pages' pictures (":/DODadoVuriduDuruve/Res/Imgs/…") live in this static library: every
// page calls this from its constructor so that they are registered wherever the page is linked.
void InitUiAdvanceResources();
