// The save record as the reference serializer sees it. Names and shapes must match the game's
// record exactly: the stream carries these names, and the assembly is built as "Seedling".
using System;
using System.Collections.Generic;

[Serializable]
public class CSSerializedObject
{
    public float serializationTime;
    public int version;
    public bool isValid;
}

[Serializable]
public struct SerializedVector
{
    public float x;
    public float y;
    public float z;

    public SerializedVector(float x, float y, float z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }
}

[Serializable]
public struct SerializedDictionary<K, V>
{
    public List<K> Keys;
    public List<V> Values;

    public SerializedDictionary(Dictionary<K, V> map)
    {
        Keys = new List<K>(map.Keys);
        Values = new List<V>(map.Values);
    }
}

[Serializable]
public class SerializedGame : CSSerializedObject
{
    public int progress;
    public SerializedVector playerPosition;
    public bool isPlayerUnderground;
    public SerializedDictionary<string, bool> plantUnlocked;
    public SerializedDictionary<string, bool> plantHinted;
    public SerializedDictionary<string, bool> isTriggered;
    public bool isTutorialHidden;
    public float musicParam;
    public bool isGameFinished;
}
