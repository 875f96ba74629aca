# Fails when a settings file the web UI's build reads is not an input of that build step: a change to it
# would then leave the old UI embedded in the executable.
# -DNINJA=... -DBUILD_DIR=... -DOUTPUT=<the step's output> -DWEB_DIR=...
get_filename_component(OUTPUT "${OUTPUT}" ABSOLUTE)
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t query "${OUTPUT}"
                OUTPUT_VARIABLE graph RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ninja knows no step that makes ${OUTPUT}")
endif()
file(GLOB settings "${WEB_DIR}/vite.config.*" "${WEB_DIR}/tailwind.config.*" "${WEB_DIR}/postcss.config.*")
list(APPEND settings "${WEB_DIR}/index.html" "${WEB_DIR}/package.json")
foreach(file IN LISTS settings)
  get_filename_component(file "${file}" ABSOLUTE)
  string(FIND "${graph}" "    ${file}\n" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${file} is not an input of the web UI's build")
  endif()
endforeach()
