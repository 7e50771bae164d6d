# The three layers of src/ each come through an include root of their own that holds that layer's folder alone, so
# "api/Transport.h" is found by whatever links corvina_api, "operations/..." by whatever links corvina_operations and
# "app/..." by whatever links corvina_ui: a source of src/api that names a header of src/operations or src/app, or one
# of src/operations that names a header of src/app, does not compile.
set(CORVINA_LAYERS_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../src)

# corvina_layer_root(<target> <layer>): <target> and its users see src/<layer> as "<layer>/...".
function(corvina_layer_root target layer)
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(REMOVE ${root}/${layer})
  file(CREATE_LINK ${CORVINA_LAYERS_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
