# The plug-in KXBSampleManager: the operator "sample_manager" over the local library and
# the sample managers of the nodes. Included by this folder's CMakeLists.txt.
kxb_add_plugin(NAME KXBSampleManager LOCAL KXBSampleManagerLocal SOURCES
  KXBSampleManagerPlugIn.cpp
  Operators/ConfigElement.cpp
  Operators/KXBSampleMErrors.cpp
  Operators/KXBSampleMOperator.cpp
  Operators/NodeVocabulary.cpp
  Operators/SampleExport.cpp
  Operators/SampleMRequest.cpp
  Operators/TemplateFromSource.cpp
)
# The node agent and the storage's naming rules live with the library.
target_include_directories(KXBSampleManager PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Local/src)

# The operator through the request router against the run's database (scripted nodes
# where a node is asked); then through the real kxbagent and kxbctl.
kxb_add_plugin_test(NAME KXBSampleManager_operator_tests PLUGIN KXBSampleManager DATABASE
  SOURCES tests/SampleManagerOperatorTest.cpp tests/SampleExportOperatorTest.cpp LIBS KXBSampleManagerLocal kxbagenthost kxbagenttesting)
if(TARGET KXBSampleManager_operator_tests)
  target_include_directories(KXBSampleManager_operator_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/Local/src ${CMAKE_CURRENT_SOURCE_DIR}/Local/tests)
  add_dependencies(KXBSampleManager_operator_tests MNRelay)
endif()

# Which vocabulary describes Linux nodes of an architecture, on the process's cache.
kxb_add_test(NAME KXBSampleManager_vocabulary_tests
  SOURCES tests/NodeVocabularyTest.cpp Operators/NodeVocabulary.cpp LIBS kxbfunctionality)
if(TARGET KXBSampleManager_vocabulary_tests)
  target_include_directories(KXBSampleManager_vocabulary_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Operators)
endif()

# Templates made from the nodes' samples and machines, with the storage on the run's smbd.
kxb_add_plugin_test(NAME KXBSampleManager_template_tests PLUGIN KXBSampleManager DATABASE SHARES
  SOURCES tests/TemplateFromSourceTest.cpp
  LIBS KXBSampleManagerLocal KXBDiskImageLibraryLocal_testing kxbagenthost kxbagenttesting)
if(TARGET KXBSampleManager_template_tests)
  target_include_directories(KXBSampleManager_template_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/Local/src ${CMAKE_CURRENT_SOURCE_DIR}/Local/tests)
  add_dependencies(KXBSampleManager_template_tests MNRelay)
endif()
kxb_add_plugin_test(NAME KXBSampleManager_end_to_end_tests PLUGIN KXBSampleManager DATABASE SHARES END_TO_END
  SOURCES tests/SampleManagerEndToEndTest.cpp tests/HostStopEndToEndTest.cpp
          tests/NodeSampleLookupEndToEndTest.cpp tests/TemplateTextLimitsEndToEndTest.cpp LIBS KXBDiskImageLibraryLocal_testing)
if(TARGET KXBSampleManager_end_to_end_tests)
  add_dependencies(KXBSampleManager_end_to_end_tests MNRelay KXBDiskImageLibrary)
  # The shipped example node vocabulary, as the host reads it.
  target_compile_definitions(KXBSampleManager_end_to_end_tests PRIVATE
    KXB_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/host/agent/examples")
endif()
