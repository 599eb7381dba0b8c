/* Added to the launcher's link beside the default linker script. The launcher starts
   without the C run-time's start-up code, so nothing runs the pseudo-relocator that a
   reference to a DLL's data (one not declared dllimport) needs: the reference would read
   the wrong place without a word. Any such reference fails the link here instead. */
ASSERT(__rt_psrelocs_size == 0, "a reference needs the run-time pseudo-relocator, which the launcher never runs: declare the DLL data dllimport or do without it")
