/* A stand-in for a runtime's launcher library, jli.dll. The recording runtime imports it
   the way a runtime's launcher imports its own, so a launcher copy that does not sit beside
   it finds it through Path; the library answers the path it was loaded from, which the
   runtime records. */
#include <windows.h>

static char ownPath[MAX_PATH];

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        GetModuleFileNameA(instance, ownPath, sizeof ownPath);
    return TRUE;
}

__declspec(dllexport) const char *jliLoadedFrom(void)
{
    return ownPath;
}
