#pragma once

// The process-wide state of the kit, in one place. Every global the kit keeps is declared here;
// all of it belongs to the GUI thread.

class TScaleSetting;
class TProgressHook;

// The scale setting every object draws and measures through. The drawing box about to paint or
// route input makes its own setting current; nil until a box has loaded.
extern TScaleSetting* CurrentScale;

// The observer of long stream operations; nil unless the application installs one.
extern TProgressHook* ProgressHook;
