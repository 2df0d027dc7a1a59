# The WebAssembly build (make web): the engine and tarn-tool as programs that
# node runs or a page's worker loads, and the rules module the page asks for
# legal moves, FENs and the state of the game.
#
# TARN_WEB_THREADS: the threaded build (the strong style's helper threads on
# a pool of TARN_THREAD_POOL workers made at start-up); it needs a cross-origin
# isolated page. Without it, one thread, and Asyncify lets the host's
# messages in while the engine searches.
option(TARN_WEB_THREADS "WebAssembly with threads" OFF)
set(TARN_THREAD_POOL 4 CACHE STRING "Workers of the threaded WebAssembly build")

# SIMD128 kernels for the network (every browser of the last years has them).
target_compile_options(engine PUBLIC -msimd128)
set(web_link
  -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
  -sENVIRONMENT=web,worker,node
  -sEXIT_RUNTIME=1
  --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/wasm_host.js)
if(TARN_WEB_THREADS)
  target_compile_options(engine PUBLIC -pthread)
  target_compile_definitions(engine PUBLIC TARN_THREAD_POOL=${TARN_THREAD_POOL})
  # The engine's thread is not the module's main one, which stays free to
  # take the host's messages and make workers.
  # Memory may grow (the table, the records of helpers): JavaScript then
  # reads the heap through a check, which only the input queue does here.
  list(APPEND web_link -pthread -sPTHREAD_POOL_SIZE=${TARN_THREAD_POOL} -sPROXY_TO_PTHREAD=1
       -Wno-pthreads-mem-growth)
else()
  # The poll and the wait for input return to the event loop (the engine's
  # frames saved and restored by Asyncify, whose stack holds a deep search's).
  list(APPEND web_link -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=1048576)
endif()
target_link_options(tarn PRIVATE ${web_link})
target_link_options(tarn-tool PRIVATE ${web_link})
set_target_properties(tarn tarn-tool PROPERTIES
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/wasm_host.js)

add_executable(tarn-rules src/shell/rules_main.cpp)
target_link_libraries(tarn-rules PRIVATE engine)
target_link_options(tarn-rules PRIVATE
  -sINITIAL_MEMORY=32MB -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker,node
  -sMODULARIZE=1 -sEXPORT_NAME=TarnRules
  -sEXPORTED_FUNCTIONS=_malloc,_free,_rulesInit,_rulesSetFen,_rulesFen,_rulesMoves,_rulesPlay,_rulesState,_rulesUndo
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,stringToUTF8)
if(TARN_WEB_THREADS)
  target_link_options(tarn-rules PRIVATE -pthread -Wno-pthreads-mem-growth)
endif()
