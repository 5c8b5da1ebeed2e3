# Checks the instruction encodings in one variant's objects.
#
# Each disassembled instruction is classified by its first bytes (after any
# address-size or segment prefix): C4/C5 start a VEX encoding, 62 an EVEX
# encoding, D5 a REX2 encoding.  APX encodings are REX2, EVEX in opcode map 4
# (the promoted general-purpose instructions) and anything naming the extended
# general registers r16 to r31.  Needs a disassembler that decodes APX
# (llvm-objdump) where APX encodings may be present.
#
# Usage: cmake -DOBJDUMP=<disassembler> -DOBJECTS=<obj;obj;...> -DVARIANT=<name>
#              [-DFORBID=vex,evex,apx] [-DREQUIRE=apx] [-DREQUIRE_IN=<source>,...]
#              -P check_variant_objects.cmake
# REQUIRE asks for the encodings somewhere in the variant's objects;
# REQUIRE_IN names sources (file names without .cpp) whose objects must each
# hold them themselves.
if(NOT OBJECTS)
  message(FATAL_ERROR "no objects given for ${VARIANT}")
endif()
string(REPLACE "," ";" forbid "${FORBID}")
string(REPLACE "," ";" require "${REQUIRE}")
string(REPLACE "," ";" require_in "${REQUIRE_IN}")

# One instruction line: "  1f:\t62 f1 7c 48 58 c1 \tvaddps ...", its bytes
# after any address-size or segment prefix.  (Continuation lines of long
# instructions carry bytes only: the tab and mnemonic after the bytes leave them out.)
set(line "\n *[0-9a-f]+:[ \t]+((67|2e|36|3e|26|64|65) )*")
set(rest "( [0-9a-f][0-9a-f])*[ ]*\t[^\n]+")
set(count 0)
set(found_vex "")
set(found_evex "")
set(found_apx "")
set(undecoded "")
foreach(obj IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -d ${obj} OUTPUT_VARIABLE dis RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${obj}")
  endif()
  string(REPLACE ";" "," dis "\n${dis}")
  string(REGEX MATCHALL "${line}[0-9a-f][0-9a-f]${rest}" insns "${dis}")
  list(LENGTH insns n)
  math(EXPR count "${count} + ${n}")
  string(REGEX MATCHALL "${line}c[45]${rest}" vex "${dis}")
  string(REGEX MATCHALL "${line}62 [0-9a-f][0-35-9abd-f]${rest}" evex "${dis}")
  string(REGEX MATCHALL "${line}(d5|62 [0-9a-f][4c])${rest}" apx "${dis}")
  string(REGEX MATCHALL "\n *[0-9a-f]+:[^\n]*%r(1[6-9]|2[0-9]|3[01])[dwb]?[^0-9][^\n]*" apx_registers "${dis}")
  string(REGEX MATCHALL "\n *[0-9a-f]+:[^\n]*\\(bad\\)[^\n]*" bad "${dis}")
  foreach(kind vex evex apx apx_registers bad)
    if(${kind})
      list(GET ${kind} 0 first)
      list(LENGTH ${kind} many)
      string(STRIP "${first}" first)
      string(APPEND ${kind}_report "${obj}: ${many}, the first: ${first}\n")
    endif()
  endforeach()
  foreach(kind IN LISTS require)
    if(${kind}_report OR (kind STREQUAL "apx" AND apx_registers_report))
      get_filename_component(source "${obj}" NAME)
      string(REGEX REPLACE "[.]cpp[.]o(bj)?$" "" source "${source}")
      list(APPEND sources_with_${kind} "${source}")
    endif()
  endforeach()
  string(APPEND found_vex "${vex_report}")
  string(APPEND found_evex "${evex_report}")
  string(APPEND found_apx "${apx_report}${apx_registers_report}")
  string(APPEND undecoded "${bad_report}")
  foreach(kind vex evex apx apx_registers bad)
    set(${kind}_report "")
  endforeach()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "no instructions disassembled in the ${VARIANT} objects")
endif()
if(undecoded)
  message(FATAL_ERROR "instructions ${OBJDUMP} cannot decode in the ${VARIANT} objects:\n${undecoded}")
endif()
foreach(kind IN LISTS forbid)
  if(found_${kind})
    message(FATAL_ERROR "${kind} encoded instructions in the ${VARIANT} objects:\n${found_${kind}}")
  endif()
endforeach()
foreach(kind IN LISTS require)
  if(NOT found_${kind})
    message(FATAL_ERROR "no ${kind} encoded instruction in the ${VARIANT} objects")
  endif()
  foreach(source IN LISTS require_in)
    if(NOT source IN_LIST sources_with_${kind})
      message(FATAL_ERROR "no ${kind} encoded instruction in the object of ${source} (${VARIANT})")
    endif()
  endforeach()
endforeach()
message(STATUS "${count} instructions of the ${VARIANT} objects checked (none ${FORBID}; some ${REQUIRE}, also in ${REQUIRE_IN})")
