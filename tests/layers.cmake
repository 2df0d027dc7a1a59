# The include graph of src/ reads like the engine's layers: board < eval <
# search < protocol < shell, no two folders including each other, no loop
# through two folders.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME layers.include_graph
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/include-graph.py
                   ${CMAKE_CURRENT_SOURCE_DIR}/src)
endif()
