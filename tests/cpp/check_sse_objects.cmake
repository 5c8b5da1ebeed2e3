# Fails when the SSE variant's objects hold any VEX or EVEX encoded
# instruction (ymm/zmm registers, opmask registers, v-prefixed AVX mnemonics,
# extended registers of the APX encodings).
# Usage: cmake -DOBJDUMP=<objdump> -DOBJECTS=<obj;obj;...> -P check_sse_objects.cmake
if(NOT OBJECTS)
  message(FATAL_ERROR "no SSE objects given")
endif()
set(found "")
set(count 0)
foreach(obj IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${obj}
                  OUTPUT_VARIABLE dis RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${obj}")
  endif()
  string(REPLACE "\n" ";" lines "${dis}")
  foreach(line IN LISTS lines)
    # Instruction lines look like "  1f:\tmnemonic operands".
    if(line MATCHES "^ *[0-9a-f]+:\t(.*)$")
      set(insn "${CMAKE_MATCH_1}")
      math(EXPR count "${count} + 1")
      if(insn MATCHES "%[yz]mm|%k[0-7]|\\{%k|%xmm(1[6-9]|2[0-9]|3[01])|%r(1[6-9]|2[0-9]|3[01])|\\{(evex|vex|vex3|rex2)\\}"
         OR insn MATCHES "^v[a-z0-9]+")
        string(APPEND found "${obj}: ${insn}\n")
      endif()
    endif()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no instructions disassembled")
endif()
if(found)
  message(FATAL_ERROR "VEX/EVEX instructions in the SSE objects:\n${found}")
endif()
message(STATUS "${count} SSE instructions checked, none VEX or EVEX encoded")
