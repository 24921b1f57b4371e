# The pipeline tests decode what the program writes with libjpeg and libpng,
# independently of the program's own code.
find_package(PNG REQUIRED)
foreach(target IN ITEMS app_test_drop_pipeline app_test_jpeg_encoder app_test_batch_mode)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE JPEG::JPEG PNG::PNG)
  endif()
endforeach()
