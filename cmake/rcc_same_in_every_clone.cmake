# cmake -DRCC=<rcc> -DNAME=<name> -DQRC=<qrc> -DOUT=<cpp> -DROOT=<source root> -P rcc_same_in_every_clone.cmake
# rcc writes each file's modification time and absolute path into its output;
# a checkout's file times and folder differ from clone to clone, so the unit
# missed the compiler cache in every new one. Here both are left out (rcc
# takes 0 as "not set", so every file is stamped one second after the epoch).
set(ENV{QT_RCC_SOURCE_DATE_OVERRIDE} 1)
execute_process(COMMAND "${RCC}" --name "${NAME}" --output "${OUT}.part" "${QRC}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}.part")
  message(FATAL_ERROR "rcc failed on ${QRC}: ${rc}")
endif()
file(READ "${OUT}.part" text)
string(REPLACE "// ${ROOT}/" "// " text "${text}")
file(WRITE "${OUT}" "${text}")
file(REMOVE "${OUT}.part")
