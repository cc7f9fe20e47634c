#pragma once
// Resource numbers shared by the resource script and the code that loads the resources. Plain
// macros: the resource compiler reads this file too.
#define STORMCREST_ICON 101
#define STORMCREST_BACKGROUND 102
