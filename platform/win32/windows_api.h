#pragma once
// <windows.h> for this backend. The seam's members carry the plain Win32 names (FindWindow,
// SendMessage, MessageBox...), which the header defines as macros for the A or W function: those
// macros go, and the code calls the A or W function by its full name.
#include <windows.h>

#undef FindWindow
#undef FindWindowEx
#undef GetWindowText
#undef GetWindowTextLength
#undef GetClassName
#undef SendMessage
#undef PostMessage
#undef MessageBox
#undef CreateWindow
#undef CreateProcess
