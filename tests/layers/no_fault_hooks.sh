#!/bin/sh
# Fails when the program carries a fault hook.  The tests' platform must
# carry every one, and the program the file calls beside them, so that a
# stripped or misnamed build cannot pass unseen.
# Usage: no_fault_hooks.sh PROGRAM TESTS-PLATFORM-LIBRARY
program=${1:?usage: no_fault_hooks.sh PROGRAM TESTS-PLATFORM-LIBRARY}
library=${2:?usage: no_fault_hooks.sh PROGRAM TESTS-PLATFORM-LIBRARY}
hooks="FilesFailNth FilesFailNthCall FilesFirstInjectedFailure FilesInjectedFailureCount
FilesAfterNextFreeing FilesSetFreeBytes FilesFailFreeBytes AllocationFailNth
FailThisCall FailThisAllocation FixedFreeBytes FailFreeBytesQuery AfterFreeing
FilesShapeNthSystemWrite ShapeSystemWrite"

defined() {  # defined FILE: the names of the functions the file defines
  nm -C --defined-only "$1" 2>/dev/null | sed -n 's/^[0-9a-f]* [TtWw] \([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' | sort -u
}

program_names=$(defined "$program")
library_names=$(defined "$library")
status=0
for name in FileOpen FileReadAt FileWriteAt AllocateMemory; do
  echo "$program_names" | grep -qx "$name" || { echo "$program: no $name: are its symbols there?"; status=1; }
done
for hook in $hooks; do
  echo "$library_names" | grep -qx "$hook" || { echo "$library lacks the hook $hook"; status=1; }
  echo "$program_names" | grep -qx "$hook" && { echo "$program carries the hook $hook"; status=1; }
done
[ $status -eq 0 ] && echo "the program carries none of the fault hooks"
exit $status
