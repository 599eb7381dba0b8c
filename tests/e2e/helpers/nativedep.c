/* The dependency of the native library nativelib.dll: a DLL that an application ships in a
   folder of its own and puts on Path, as JNI libraries' own dependencies are shipped. */
#include <windows.h>

__declspec(dllexport) int pvxNativeDependency(void)
{
    return 17;
}
