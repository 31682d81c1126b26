#pragma once

// Copy, cut and paste of a drawing box's selected objects through the system clipboard, in the
// format the box registered when it loaded. A copy keeps masters and slaves together (a node
// goes with its label, a pipe with the nodes it is attached to) and leaves behind what belongs
// to the view (the box's own objects, rulers); a paste gives every object a new number, keeps
// the links among the pasted objects, leaves out objects whose masters did not come with them,
// moves the rest by the offset the box's OnPaste chooses and selects them. Any program whose box
// registered the same format name (the same program running twice) reads what another one
// copied.

#include <vector>

#include "platform/core/types.h"

class TCustomDrawBox;
class TpwObject;

// The objects a copy of the selection takes, in document order.
std::vector<TpwObject*> ObjectsToCopy(TCustomDrawBox& Box);
// False when nothing is selected.
bool CopySelected(TCustomDrawBox& Box);
bool CutSelected(TCustomDrawBox& Box);
bool CanPaste(TCustomDrawBox& Box);
// The objects pasted; none when the clipboard holds nothing of this format, when OnPaste
// refuses, or when what it holds cannot be read (then the document is left as it was).
std::vector<TpwObject*> PasteObjects(TCustomDrawBox& Box);
// Pastes as PasteObjects does, but the middle of what is pasted lands at the world point At
// (where the mouse points, say) instead of at the offset OnPaste chooses.
std::vector<TpwObject*> PasteObjectsAt(TCustomDrawBox& Box, const TPoint& At);
