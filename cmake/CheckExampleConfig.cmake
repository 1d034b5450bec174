# Fails when a library the build makes is missing from the example host configuration (what
# scripts/run starts) or from the README. Called by the test kxb_example_config_lists_every_library:
#   cmake -DLIBRARIES=a.so,b.so -DFILES=x.xml,README.md -P CheckExampleConfig.cmake
string(REPLACE "," ";" libraries "${LIBRARIES}")
string(REPLACE "," ";" files "${FILES}")
set(missing "")
foreach(file ${files})
  file(READ ${file} text)
  foreach(library ${libraries})
    string(FIND "${text}" "${library}" at)
    if(at EQUAL -1)
      list(APPEND missing "${library} in ${file}")
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "not named: ${missing}")
endif()
