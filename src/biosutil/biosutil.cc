// BIOSUTIL's DOS and BIOS routines, one file per service group beside this one.
