#pragma once

#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine::grid_layout
{
/** Rows of every pad column: 8 in the video edition, else 10. */
inline int rowsPerColumn() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast ? 8 : 10; }
/** Pad columns P: 8 in the video edition, else 10. Drum columns follow them. */
inline int padColumns() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast ? 8 : 10; }
/** Drum columns: as many as pad columns with the Drumming feature, else none. */
inline int drumColumns() { return TarvelionSettingsProvider::getProductFeatures().drumming ? padColumns() : 0; }
/** Every column of the graph: pad columns, then drum columns. */
inline int allColumns() { return padColumns() + drumColumns(); }
/** The drumming grid's side N: it holds N x N drum pads. */
inline int drumGridSide() { return padColumns(); }
} // namespace tarvelion_engine::grid_layout
