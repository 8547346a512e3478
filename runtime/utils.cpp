// Cycle-stamped rings and fixed-capacity queues: the templates live
// entirely in runtime/utils.h. This unit only checks that the header stands alone and
// instantiates the ring and queue sizes the program uses, with simple scalars.
#include "runtime/utils.h"

template class TimedDataArray<float, 50>;
template class DoubleLinked_Soft_List<float, 44>;
template class Ordered_Soft_Queue<float, 50>;
