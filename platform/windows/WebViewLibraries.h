#pragma once

namespace platform
{
/** Keeps the web view's toolkit libraries (WebKitGTK and GTK 3, which the framework's web browser
    opens in this process by name) mapped until the process ends, once a browser has opened them.
    Their initialisers start threads that outlive the framework's handles, and the framework closes
    those handles when its GUI shuts down: the threads then ran code no longer mapped (a crash at
    quit, or in a process that shuts the GUI down and carries on). Does nothing for a library not
    loaded. Any thread. */
void keepWebViewLibrariesLoaded();

/** Whether the library opened under that name is loaded in this process now. */
bool isLibraryLoaded(const char* name);
} // namespace platform
