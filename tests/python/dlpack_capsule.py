"""Builds a bare DLPack capsule over a NumPy array's memory with a chosen
device type, to see how the module treats arrays that claim to live elsewhere."""
import ctypes

import numpy as np


class _Device(ctypes.Structure):
    _fields_ = [("device_type", ctypes.c_int32), ("device_id", ctypes.c_int32)]


class _DataType(ctypes.Structure):
    _fields_ = [("code", ctypes.c_uint8), ("bits", ctypes.c_uint8), ("lanes", ctypes.c_uint16)]


class _Tensor(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("device", _Device), ("ndim", ctypes.c_int32),
                ("dtype", _DataType), ("shape", ctypes.POINTER(ctypes.c_int64)),
                ("strides", ctypes.POINTER(ctypes.c_int64)), ("byte_offset", ctypes.c_uint64)]


class _Managed(ctypes.Structure):
    _fields_ = [("dl_tensor", _Tensor), ("manager_ctx", ctypes.c_void_p),
                ("deleter", ctypes.c_void_p)]


_capsule_new = ctypes.pythonapi.PyCapsule_New
_capsule_new.restype = ctypes.py_object
_capsule_new.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]

_keep = []  # the structures must outlive every capsule made here


def capsule(array, device_type):
    """An unversioned "dltensor" capsule over a float32 array (kept alive here)."""
    array = np.ascontiguousarray(array, dtype=np.float32)
    shape = (ctypes.c_int64 * array.ndim)(*array.shape)
    managed = _Managed()
    managed.dl_tensor.data = array.ctypes.data
    managed.dl_tensor.device = _Device(device_type, 0)
    managed.dl_tensor.ndim = array.ndim
    managed.dl_tensor.dtype = _DataType(2, 32, 1)
    managed.dl_tensor.shape = shape
    managed.dl_tensor.strides = None
    managed.dl_tensor.byte_offset = 0
    managed.deleter = None
    _keep.append((array, shape, managed))
    return _capsule_new(ctypes.addressof(managed), b"dltensor", None)
