/* A native library as an application loads one through System.loadLibrary: by its full
   path, importing a DLL (nativedep.dll) that the loader must find through the process's
   search. It answers its dependency's value. */
#include <windows.h>

__declspec(dllimport) int pvxNativeDependency(void);

__declspec(dllexport) int pvxNative(void)
{
    return pvxNativeDependency();
}
